#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/misc_builtins.h"
#include "runner/runner_test_support.h"
#include "runtime/function_registry.h"
#include "world/world_seams.h"

namespace {

struct Row {
    const char* name;
    int32_t count;
};

// The module's rows in their registration order; the external rows follow
// the events, the gif rows are not built yet.
const std::vector<Row> kEventRows = {
    {"event_inherited", 0}, {"event_perform", 2}, {"event_perform_async", 2}, {"event_user", 1},
    {"event_perform_object", 3},
};
const std::vector<Row> kExternalRows = {{"external_define", -1}, {"external_call", -1}, {"external_free", 1}};
const std::vector<Row> kRestRows = {
    {"window_handle", 0}, {"window_device", 0}, {"window_post_message", 1}, {"show_debug_message", -1},
    {"show_debug_message_ext", 2}, {"show_debug_overlay", -1}, {"is_debug_overlay_open", 0},
    {"show_debug_log", 1}, {"debug_event", -1}, {"debug_get_callstack", 0}, {"alarm_set", 2}, {"alarm_get", 1},
    {"variable_global_exists", 1}, {"variable_global_get", 1}, {"variable_global_set", 2},
    {"variable_instance_exists", 2}, {"variable_instance_get", 2}, {"variable_instance_set", 3},
    {"variable_instance_get_names", 1}, {"variable_instance_names_count", 1}, {"variable_struct_exists", 2},
    {"variable_struct_get", 2}, {"variable_struct_set", 3}, {"variable_struct_set_pre", 3},
    {"variable_struct_set_post", 3}, {"variable_struct_get_names", 1}, {"variable_struct_names_count", 1},
    {"variable_struct_remove", 2}, {"variable_clone", -1}, {"variable_get_hash", 1}, {"struct_exists", 2},
    {"struct_exists_from_hash", 2}, {"struct_get", 2}, {"struct_get_from_hash", 2}, {"struct_set", 3},
    {"struct_set_from_hash", 3}, {"struct_get_names", 1}, {"struct_names_count", 1}, {"struct_remove", 2},
    {"struct_remove_from_hash", 2}, {"struct_foreach", 2}, {"static_get", 1}, {"static_set", 2},
    {"gc_collect", 0}, {"gc_enable", 1}, {"gc_is_enabled", 0}, {"gc_get_stats", 0}, {"gc_target_frame_time", 1},
    {"gc_get_target_frame_time", 1}, {"clipboard_has_text", 0}, {"clipboard_set_text", 1},
    {"clipboard_get_text", 0}, {"date_current_datetime", 0}, {"date_create_datetime", 6},
    {"date_valid_datetime", 6}, {"date_inc_year", 2}, {"date_inc_month", 2}, {"date_inc_week", 2},
    {"date_inc_day", 2}, {"date_inc_hour", 2}, {"date_inc_minute", 2}, {"date_inc_second", 2},
    {"date_get_year", 1}, {"date_get_month", 1}, {"date_get_week", 1}, {"date_get_day", 1}, {"date_get_hour", 1},
    {"date_get_minute", 1}, {"date_get_second", 1}, {"date_get_weekday", 1}, {"date_get_day_of_year", 1},
    {"date_get_hour_of_year", 1}, {"date_get_minute_of_year", 1}, {"date_get_second_of_year", 1},
    {"date_year_span", 2}, {"date_month_span", 2}, {"date_week_span", 2}, {"date_day_span", 2},
    {"date_hour_span", 2}, {"date_minute_span", 2}, {"date_second_span", 2}, {"date_compare_datetime", 2},
    {"date_compare_date", 2}, {"date_compare_time", 2}, {"date_date_of", 1}, {"date_time_of", 1},
    {"date_datetime_string", 1}, {"date_date_string", 1}, {"date_time_string", 1}, {"date_days_in_month", 1},
    {"date_days_in_year", 1}, {"date_leap_year", 1}, {"date_is_today", 1}, {"date_set_timezone", 1},
    {"date_get_timezone", 0}, {"game_set_speed", 2}, {"game_get_speed", 2}, {"extension_exists", 1},
    {"extension_get_version", 1}, {"extension_get_options", 1}, {"extension_get_option_count", 1},
    {"extension_get_option_names", 1}, {"extension_get_option_value", 2},
};

std::vector<Row> Registered()
{
    std::vector<Row> rows;
    for (int32_t i = 0; i < Function_Count(); ++i) {
        Row row{};
        Function_GetDetails(i, &row.name, nullptr, &row.count);
        rows.push_back(row);
    }
    return rows;
}

void ExpectRows(const std::vector<Row>& expected)
{
    const std::vector<Row> actual = Registered();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(actual[i].name, expected[i].name) << "row " << i;
        EXPECT_EQ(actual[i].count, expected[i].count) << expected[i].name;
    }
}

bool s_external = true;

class MiscBuiltinsTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        m_saved = World_Seams().externalCallsAllowed;
        World_Seams().externalCallsAllowed = []() { return s_external; };
        Function_Clear();
    }
    void TearDown() override
    {
        Function_Clear();
        World_Seams().externalCallsAllowed = m_saved;
        s_external = true;
        RunnerTest::TearDown();
    }
    bool (*m_saved)() = nullptr;
};

TEST_F(MiscBuiltinsTest, OneTableInItsFixedOrderWithOrWithoutTheExternalRows)
{
    std::vector<Row> all = kEventRows;
    all.insert(all.end(), kExternalRows.begin(), kExternalRows.end());
    all.insert(all.end(), kRestRows.begin(), kRestRows.end());
    Function_Misc_Init();
    ExpectRows(all);
    EXPECT_EQ(all.size(), 111u) << "115 less the four gif rows";

    Function_Clear();
    s_external = false;
    Function_Misc_Init();
    std::vector<Row> closed = kEventRows;
    closed.insert(closed.end(), kRestRows.begin(), kRestRows.end());
    ExpectRows(closed);
}

}  // namespace
