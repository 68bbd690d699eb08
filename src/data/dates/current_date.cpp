#include "data/dates/current_date.h"

namespace {
bool s_utc = false;
int64_t (*s_now)() = nullptr;
}  // namespace

void Date_SetUseUtc(bool utc) { s_utc = utc; }
bool Date_UsesUtc() { return s_utc; }
void Date_SetNowSource(int64_t (*now)()) { s_now = now; }

int64_t Date_Now() { return s_now != nullptr ? s_now() : static_cast<int64_t>(std::time(nullptr)); }

void Date_GetCurrentTm(std::tm* out)
{
    const std::time_t now = static_cast<std::time_t>(Date_Now());
    if (s_utc) gmtime_r(&now, out);
    else localtime_r(&now, out);
}
