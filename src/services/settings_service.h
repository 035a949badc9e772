#pragma once

#include <qcoro/qcorotask.h>
#include <memory>

class PreferenceStore;

// The settings section's access to the scanner and feedback options, and the
// reset of the whole preference store. One instance for the whole run.
class SettingsService {
public:
    static SettingsService& instance();
    // Forgets the instance and its loaded store; tests call it after putting
    // another PreferenceStore in place.
    static void _resetInstance();

    // Loads the store the first time; later calls do nothing.
    QCoro::Task<> init();
    QCoro::Task<PreferenceStore*> _preferences();

    QCoro::Task<bool> getVibrationEnabled();
    QCoro::Task<bool> getSoundEnabled();
    QCoro::Task<bool> getShowScanPreview();

    QCoro::Task<> setVibrationEnabled(bool enabled);
    QCoro::Task<> setSoundEnabled(bool enabled);
    QCoro::Task<> setShowScanPreview(bool enabled);
    // Automatic adding and scan preview are the two ends of one choice.
    QCoro::Task<> setAutoAddProduct(bool enabled);

    // Clears every key of the store, the stored session and its login token
    // included; the current run keeps its session in memory.
    QCoro::Task<> resetToDefaults();

private:
    SettingsService() = default;

    // The option's stored value, or its default from PreferenceKeys.
    QCoro::Task<bool> readOption(const char* key);

    static std::unique_ptr<SettingsService> _instance;
    PreferenceStore* _store = nullptr;
};
