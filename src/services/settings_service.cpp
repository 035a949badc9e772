/*
 * Gives one shared settings object, held in a static unique_ptr; it is created on first call, and
 * _resetInstance drops it so that the next instance() builds a fresh one. Every getter and setter
 * first awaits _preferences, which binds the shared PreferenceStore on first use, so init need not
 * be called beforehand. Reads fall back to PreferenceKeys::flagDefault when the store has no value
 * for the key.
 */
#include "services/settings_service.h"

#include "services/preference_store.h"

std::unique_ptr<SettingsService> SettingsService::_instance;

SettingsService& SettingsService::instance() {
    if (!_instance) _instance.reset(new SettingsService);
    return *_instance;
}

void SettingsService::_resetInstance() {
    _instance.reset();
}

QCoro::Task<> SettingsService::init() {
    // Binds only once; later calls leave the bound store in place.
    if (!_store) _store = &PreferenceStore::instance();
    co_return;
}

QCoro::Task<PreferenceStore*> SettingsService::_preferences() {
    if (!_store) co_await init();
    co_return _store;
}

QCoro::Task<bool> SettingsService::readOption(const char* key) {
    PreferenceStore* store = co_await _preferences();
    // An empty optional from getBool means the key is unset, and the key's own default answers
    // instead.
    co_return store->getBool(QString::fromLatin1(key)).value_or(PreferenceKeys::flagDefault(key));
}

QCoro::Task<bool> SettingsService::getVibrationEnabled() {
    // No co_ keyword here, so this returns readOption's task as it is instead of wrapping it in
    // another coroutine.
    return readOption(PreferenceKeys::vibrationEnabled);
}

QCoro::Task<bool> SettingsService::getSoundEnabled() {
    return readOption(PreferenceKeys::soundEnabled);
}

QCoro::Task<bool> SettingsService::getShowScanPreview() {
    return readOption(PreferenceKeys::showScanPreview);
}

QCoro::Task<> SettingsService::setVibrationEnabled(bool enabled) {
    PreferenceStore* store = co_await _preferences();
    store->setBool(QString::fromLatin1(PreferenceKeys::vibrationEnabled), enabled);
}

QCoro::Task<> SettingsService::setSoundEnabled(bool enabled) {
    PreferenceStore* store = co_await _preferences();
    store->setBool(QString::fromLatin1(PreferenceKeys::soundEnabled), enabled);
}

QCoro::Task<> SettingsService::setShowScanPreview(bool enabled) {
    PreferenceStore* store = co_await _preferences();
    store->setBool(QString::fromLatin1(PreferenceKeys::showScanPreview), enabled);
}

QCoro::Task<> SettingsService::setAutoAddProduct(bool enabled) {
    PreferenceStore* store = co_await _preferences();
    store->setBool(QString::fromLatin1(PreferenceKeys::autoAddProduct), enabled);
    // Auto-add and scan preview are kept opposite: turning auto-add on turns the preview off and
    // the reverse, with the preview written after the auto-add flag.
    co_await setShowScanPreview(!enabled);
}

QCoro::Task<> SettingsService::resetToDefaults() {
    PreferenceStore* store = co_await _preferences();
    co_await store->clear();
}
