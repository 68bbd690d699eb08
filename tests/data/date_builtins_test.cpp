#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "data/dates/current_date.h"
#include "data/dates/date_builtins.h"
#include "runtime/error.h"
#include "support/runtime_fixture.h"

namespace {

using brennik::test::Value;

// Central European time with its summer rule, from a POSIX zone string (no
// zone database needed), and "C" times.
class DateBuiltinsTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (m_hadTz) m_tz = tz;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        const char* locale = std::setlocale(LC_TIME, nullptr);
        m_locale = locale != nullptr ? locale : "C";
        std::setlocale(LC_TIME, "C");
        Date_SetUseUtc(false);
    }
    void TearDown() override
    {
        Date_SetUseUtc(false);
        Date_SetNowSource(nullptr);
        if (m_hadTz) setenv("TZ", m_tz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        std::setlocale(LC_TIME, m_locale.c_str());
        RuntimeTest::TearDown();
    }

    static Value Call(BuiltinFunction f, std::vector<Value> args)
    {
        std::vector<RValue> raw;
        for (Value& v : args) raw.push_back(*v.get());
        raw.resize(8, RValue{});
        for (size_t i = args.size(); i < raw.size(); ++i) RValue_InitUndefined(&raw[i]);
        Value result;
        f(result.get(), nullptr, nullptr, static_cast<int>(args.size()), raw.data());
        return result;
    }
    static double Real(BuiltinFunction f, std::vector<Value> args) { return Call(f, std::move(args))->real; }

    static double Create(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return Real(F_DateCreateDatetime, {Value::Real(y), Value::Real(mo), Value::Real(d), Value::Real(h),
                                           Value::Real(mi), Value::Real(s)});
    }
    static double Valid(int y, int mo, int d, int h, int mi, int s)
    {
        return Real(F_DateValidDatetime, {Value::Real(y), Value::Real(mo), Value::Real(d), Value::Real(h),
                                          Value::Real(mi), Value::Real(s)});
    }

    bool m_hadTz = false;
    std::string m_tz;
    std::string m_locale;
};

TEST_F(DateBuiltinsTest, CreateAndTakeApartInUtc)
{
    Date_SetUseUtc(true);
    const double epoch = Create(1970, 1, 1);
    EXPECT_NEAR(epoch, 25569.0 + 0.5 / 86400.0, 1e-12);
    EXPECT_EQ(Real(F_DateGetSecond, {Value::Real(epoch)}), 0.0);

    struct Case {
        BuiltinFunction f;
        double serial;
        double expected;
        const char* what;
    };
    const Case cases[] = {
        {F_DateGetDayOfYear, Create(2024, 1, 1), 1, "1 January is day 1"},
        {F_DateGetDayOfYear, Create(2024, 12, 31), 366, "31 December of a leap year"},
        {F_DateGetHourOfYear, Create(2024, 1, 1, 5), 5, "first hours count from 0"},
        {F_DateGetWeek, Create(2024, 1, 1), 0, "week 0 on 1 January"},
        {F_DateGetWeek, Create(2024, 1, 7), 1, "week 1 from 7 January"},
        {F_DateGetYear, Create(2024, 2, 29, 13, 14, 15), 2024, "year"},
        {F_DateGetMonth, Create(2024, 2, 29, 13, 14, 15), 2, "month"},
        {F_DateGetDay, Create(2024, 2, 29, 13, 14, 15), 29, "day"},
        {F_DateGetMinute, Create(2024, 2, 29, 13, 14, 15), 14, "minute"},
        {F_DateGetWeekday, Create(2024, 2, 29), 4, "a Thursday"},
        {F_DateDaysInMonth, Create(2023, 2, 10), 28, "February of a common year"},
        {F_DateDaysInYear, Create(2024, 6, 1), 366, "leap year length"},
        {F_DateLeapYear, Create(2100, 6, 1), 0, "2100 is no leap year"},
        {F_DateLeapYear, Create(2000, 6, 1), 1, "2000 is one"},
        {F_DateGetMonth, Create(2024, 13, 1), 1, "month 13 is next January"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real(c.f, {Value::Real(c.serial)}), c.expected) << c.what;
    }
}

TEST_F(DateBuiltinsTest, ValidityNeedsARealCalendarMomentFrom1970)
{
    EXPECT_EQ(Valid(2024, 2, 29, 0, 0, 0), 1.0);
    EXPECT_EQ(Valid(2023, 2, 29, 0, 0, 0), 0.0);
    EXPECT_EQ(Valid(1969, 6, 1, 0, 0, 0), 0.0);
    EXPECT_EQ(Valid(2024, 1, 1, 0, 0, 60), 0.0);
    EXPECT_EQ(Valid(2024, 1, 1, 24, 0, 0), 0.0);
}

TEST_F(DateBuiltinsTest, DatesOutsideTheRangeFailWithTheirInitialResults)
{
    std::string raised;
    {
        ErrorSuppressGuard suppress;
        Error_ClearPending();
        EXPECT_EQ(Create(1969, 12, 31), 0.0);
        raised = Error_PendingWhileSuppressed() ? Error_LastText() : "";
    }
    EXPECT_EQ(raised, "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e300;
    for (double bad : {nan, huge, -huge, 20000.0}) {
        EXPECT_EQ(Real(F_DateGetYear, {Value::Real(bad)}), -1.0);
        EXPECT_EQ(Real(F_DateGetDayOfYear, {Value::Real(bad)}), 0.0);
        EXPECT_EQ(Real(F_DateDaysInYear, {Value::Real(bad)}), 365.0);
        EXPECT_EQ(Real(F_DateIncDay, {Value::Real(bad), Value::Real(1)}), -1.0);
        Value text = Call(F_DateDatetimeString, {Value::Real(bad)});
        EXPECT_STREQ(RValue_TextOrEmpty(text.get()), "invalid time");
    }
    // A sum no calendar field holds fails rather than wrapping.
    EXPECT_EQ(Real(F_DateIncYear, {Value::Real(Create(2024, 1, 1)), Value::Real(2147483647)}), -1.0);
    // A result past the last accepted second fails too.
    EXPECT_EQ(Real(F_DateIncYear, {Value::Real(Create(2024, 1, 1)), Value::Real(1000)}), -1.0);
}

TEST_F(DateBuiltinsTest, IncrementsNormaliseThroughTheRuntime)
{
    const double jan31 = Create(2024, 1, 31, 12);
    const double next = Real(F_DateIncMonth, {Value::Real(jan31), Value::Real(1)});
    EXPECT_EQ(Real(F_DateGetMonth, {Value::Real(next)}), 3.0);
    const double day = Real(F_DateGetDay, {Value::Real(next)});
    EXPECT_TRUE(day == 2.0 || day == 3.0) << day;
    const double week = Real(F_DateIncWeek, {Value::Real(jan31), Value::Real(1)});
    EXPECT_EQ(Real(F_DateGetDay, {Value::Real(week)}), 7.0);
    // Across the spring change the local hour stays.
    const double before = Create(2024, 3, 30, 12);
    EXPECT_EQ(Real(F_DateGetHour, {Value::Real(Real(F_DateIncDay, {Value::Real(before), Value::Real(1)}))}), 12.0);
}

TEST_F(DateBuiltinsTest, ComparisonsSpansAndZones)
{
    Date_SetUseUtc(true);
    const double late = Create(2024, 5, 1, 23, 59);
    const double early = Create(2024, 5, 2, 0, 1);
    Date_SetUseUtc(false);
    // 01:59 and 02:01 local on 2 May: one local day, two UTC days.
    EXPECT_EQ(Real(F_DateGetDay, {Value::Real(late)}), Real(F_DateGetDay, {Value::Real(early)}));
    EXPECT_EQ(Real(F_DateCompareDate, {Value::Real(late), Value::Real(early)}), -1.0);
    EXPECT_EQ(Real(F_DateCompareDatetime, {Value::Real(early), Value::Real(late)}), 1.0);
    EXPECT_EQ(Real(F_DateCompareTime, {Value::Real(late), Value::Real(early)}), -1.0);
    EXPECT_EQ(Real(F_DateMonthSpan, {Value::Real(100.0), Value::Real(130.4375)}), 1.0);
    EXPECT_EQ(Real(F_DateHourSpan, {Value::Real(early), Value::Real(late)}),
              Real(F_DateHourSpan, {Value::Real(late), Value::Real(early)}));

    EXPECT_EQ(Real(F_DateGetHour, {Value::Real(late)}), 1.0) << "summer time is UTC+2";
    Call(F_DateSetTimezone, {Value::Real(1)});
    EXPECT_EQ(Real(F_DateGetTimezone, {}), 1.0);
    EXPECT_EQ(Real(F_DateGetHour, {Value::Real(late)}), 23.0);

    Date_SetNowSource([]() -> int64_t { return 1714600000; });
    const double utcNow = Real(F_DateCurrentDatetime, {});
    Call(F_DateSetTimezone, {Value::Real(0)});
    EXPECT_EQ(Real(F_DateGetTimezone, {}), 0.0);
    EXPECT_EQ(Real(F_DateCurrentDatetime, {}), utcNow);
    EXPECT_EQ(Real(F_DateIsToday, {Value::Real(utcNow)}), 1.0);
    EXPECT_EQ(Real(F_DateIsToday, {Value::Real(utcNow - 1.0)}), 0.0);

    const double dateOf = Real(F_DateDateOf, {Value::Real(late)});
    EXPECT_EQ(Real(F_DateGetHour, {Value::Real(dateOf)}), 0.0);
    EXPECT_EQ(Real(F_DateGetDay, {Value::Real(dateOf)}), 2.0);
    const double timeOf = Real(F_DateTimeOf, {Value::Real(late)});
    EXPECT_EQ(Real(F_DateGetYear, {Value::Real(timeOf)}), 1970.0);
    EXPECT_EQ(Real(F_DateGetHour, {Value::Real(timeOf)}), 1.0);
}

TEST_F(DateBuiltinsTest, StringsUseTheTimeLocale)
{
    Date_SetUseUtc(true);
    const double when = Create(2024, 2, 29, 13, 14, 15);
    EXPECT_STREQ(RValue_TextOrEmpty(Call(F_DateDateString, {Value::Real(when)}).get()), "02/29/24");
    EXPECT_STREQ(RValue_TextOrEmpty(Call(F_DateTimeString, {Value::Real(when)}).get()), "13:14:15");
    EXPECT_STREQ(RValue_TextOrEmpty(Call(F_DateDatetimeString, {Value::Real(when)}).get()),
                 "Thu Feb 29 13:14:15 2024");
}

TEST(DateSecondsIntoYear, CountsFromTheYearsStart)
{
    EXPECT_EQ(Date_SecondsIntoYear(2024, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(Date_SecondsIntoYear(2024, 3, 1, 0, 0, 1), (31 + 29) * 86400 + 1);
    EXPECT_EQ(Date_SecondsIntoYear(2023, 3, 1, 1, 0, 0), (31 + 28) * 86400 + 3600);
    EXPECT_EQ(Date_SecondsIntoYear(-1, 3, 1, 1, 0, 0), 0);
}

}  // namespace
