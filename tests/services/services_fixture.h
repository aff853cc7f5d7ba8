// A fresh engine with the embedded services on a temporary data directory; Restart() brings
// the back end up again on the same files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "services/services.h"
#include "support/engine_fixture.h"

namespace kolvant::testing {

class ServicesTest : public EngineTest {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kolvant-services-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        settings = LoadServiceSettings(DefaultConfigDir() + "/kolvant.json");
        settings.passwordHashCost = "minimum";  // Argon2id all the same, only cheaper
        settings.latencyFrames = 2;
        ChooseBackend();
        if (HasFatalFailure()) return;
        Start();
    }
    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(dir);
    }

    /// Before the first start: a test may point `settings` at another back end.
    virtual void ChooseBackend() {}

    void Start() {
        EngineOptions options;
        options.seeded = true;
        options.seed = 1234;
        options.wallClockStart = 1'700'000'000.0;
        options.dataDir = dir.string();
        options.headless = headless;
        engine = std::make_unique<Engine>(options);
        ServiceOptions so;
        so.settings = settings;
        hub = &ServiceHub::Install(*engine, so);
    }
    void Restart() {
        engine.reset();
        Start();
    }

    /// Steps frames until the task ends (at most `limit` frames); returns the frames taken.
    template <class T>
    int Await(const Task<T>& task, int limit = 50) {
        int n = 0;
        while (!task.IsCompleted() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }

    template <class T>
    T Ok(const Task<T>& task) {
        Await(task);
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.Error().ToString();
        return task.Result();
    }

    AuthUser SignInGuest() { return Ok(hub->auth().SignInAnonymouslyAsync()).User; }

    std::filesystem::path dir;
    ServiceSettings settings;
    ServiceHub* hub = nullptr;
    bool headless = false;
};

}  // namespace kolvant::testing
