// The application object that widget tests need, created once for the test binary.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "catalogue_ui_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }

private:
    std::unique_ptr<QApplication> app;
};
