#pragma once

#include <gtest/gtest.h>

#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace test_support {

// A fixture base that starts a settings service and the worker pool once for
// the whole suite. The settings are Derived::settings(): the defaults unless
// Derived declares its own.
template <class Derived>
class WorkerPoolSuite : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        SettingsService::initialize(Derived::settings());
        IsolateService::initialize();
    }
    static void TearDownTestSuite() { IsolateService::dispose(); }

    static AppSettings settings() { return AppSettings::defaults(); }
};

}  // namespace test_support
