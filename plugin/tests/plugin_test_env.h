// Shared set-up of the plug-in tests: a fresh working directory (the log file lands there) and an
// engine with the plug-in registered and a UI queue on the test thread.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "nimbra_host/engine.h"
#include "nimbra_host/event_channel.h"
#include "nimbra_host/method_channel.h"
#include "nimbra_host/queue_dispatcher.h"
#include "nimbra_p2p_plugin_c_api.h"

class FreshWorkingDirectory : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/nimbra_plugin_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::filesystem::path dir_;
};

struct PluginHost {
  nimbra::host::QueueUiDispatcher ui;
  std::unique_ptr<nimbra::host::Engine> engine = std::make_unique<nimbra::host::Engine>(&ui);
  PluginHost() { engine->RegisterPlugin(NimbraP2pPluginRegisterWithRegistrar); }
  nimbra::host::BinaryMessenger* messenger() { return engine->messenger(); }
};
