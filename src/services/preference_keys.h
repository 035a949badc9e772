#pragma once

#include <QtGlobal>
#include <array>
#include <cstdlib>
#include <string_view>
#include <variant>

// The kinds of value the preference store keeps apart.
enum class PreferenceKind { Text, Integer, Boolean };

// Every key of the preference store. Each key has one owner, which alone
// writes and removes it; only SettingsService::resetToDefaults clears the keys
// of other owners.
namespace PreferenceKeys {

// Session (owner: the session service). "auth_token" is kept in the
// operating system's credential store, never in the preference file.
inline constexpr char authToken[] = "auth_token";
inline constexpr char isLoggedIn[] = "is_logged_in";
inline constexpr char userId[] = "user_id";
inline constexpr char userEmail[] = "user_email";
inline constexpr char userName[] = "user_name";
inline constexpr char userType[] = "user_type";
inline constexpr char companyId[] = "company_id";
inline constexpr char companyName[] = "company_name";
inline constexpr char companyTradeName[] = "company_trade_name";
inline constexpr char subdomain[] = "subdomain";
inline constexpr char planType[] = "plan_type";

// Scanner and feedback options (owner: SettingsService).
inline constexpr char vibrationEnabled[] = "vibration_enabled";
inline constexpr char soundEnabled[] = "sound_enabled";
inline constexpr char showScanPreview[] = "show_scan_preview";
inline constexpr char autoAddProduct[] = "auto_add_product";

// Stock alerts (owner: StockNotificationProvider; the last one StockCheckService).
inline constexpr char stockNotificationsEnabled[] = "stock_notifications_enabled";
inline constexpr char stockCheckIntervalHours[] = "stock_check_interval_hours";
inline constexpr char groupStockNotifications[] = "group_stock_notifications";
inline constexpr char onlyWorkingHours[] = "only_working_hours";
inline constexpr char workStartHour[] = "work_start_hour";
inline constexpr char workEndHour[] = "work_end_hour";
inline constexpr char expiryNotificationsEnabled[] = "expiry_notifications_enabled";
inline constexpr char expiryDaysAhead[] = "expiry_days_ahead";
inline constexpr char includeExpiredProducts[] = "include_expired_products";
inline constexpr char lastStockCheck[] = "last_stock_check";
inline constexpr char lastExpiryCheck[] = "last_expiry_check";
inline constexpr char backgroundChecksEnabled[] = "background_checks_enabled";

// What a reader uses when the key is absent; monostate: no default.
using Default = std::variant<std::monostate, bool, qint64>;

struct Entry {
    const char* key;
    PreferenceKind kind;
    Default whenAbsent;
};

inline constexpr std::array<Entry, 27> all{{
    {authToken, PreferenceKind::Text, {}},
    {isLoggedIn, PreferenceKind::Boolean, false},
    {userId, PreferenceKind::Integer, {}},
    {userEmail, PreferenceKind::Text, {}},
    {userName, PreferenceKind::Text, {}},
    {userType, PreferenceKind::Text, {}},
    {companyId, PreferenceKind::Integer, {}},
    {companyName, PreferenceKind::Text, {}},
    {companyTradeName, PreferenceKind::Text, {}},
    {subdomain, PreferenceKind::Text, {}},
    {planType, PreferenceKind::Text, {}},
    {vibrationEnabled, PreferenceKind::Boolean, true},
    {soundEnabled, PreferenceKind::Boolean, true},
    {showScanPreview, PreferenceKind::Boolean, true},
    {autoAddProduct, PreferenceKind::Boolean, {}},
    {stockNotificationsEnabled, PreferenceKind::Boolean, true},
    {stockCheckIntervalHours, PreferenceKind::Integer, qint64{6}},
    {groupStockNotifications, PreferenceKind::Boolean, true},
    {onlyWorkingHours, PreferenceKind::Boolean, false},
    {workStartHour, PreferenceKind::Integer, qint64{8}},
    {workEndHour, PreferenceKind::Integer, qint64{18}},
    {expiryNotificationsEnabled, PreferenceKind::Boolean, true},
    {expiryDaysAhead, PreferenceKind::Integer, qint64{30}},
    {includeExpiredProducts, PreferenceKind::Boolean, true},
    {lastStockCheck, PreferenceKind::Text, {}},
    {lastExpiryCheck, PreferenceKind::Text, {}},
    {backgroundChecksEnabled, PreferenceKind::Boolean, {}},
}};

// The entry of `key`: every key the program reads is in the table.
constexpr const Entry& entryOf(std::string_view key) {
    for (const Entry& entry : all)
        if (key == entry.key) return entry;
    std::abort();
}

// What a truth-value key reads as when it is absent.
constexpr bool flagDefault(std::string_view key) {
    return std::get<bool>(entryOf(key).whenAbsent);
}

// What a whole-number key reads as when it is absent.
constexpr qint64 numberDefault(std::string_view key) {
    return std::get<qint64>(entryOf(key).whenAbsent);
}

static_assert(flagDefault(soundEnabled) && !flagDefault(isLoggedIn) &&
              numberDefault(workEndHour) == 18);

}  // namespace PreferenceKeys
