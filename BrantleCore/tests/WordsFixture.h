// A test fixture that looks texts up in English and restores the environment's languages afterwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GantrixKit/Localizer.h"

// Looks texts up in English for one test and gives the environment's languages back afterwards.
class EnglishWords : public ::testing::Test
{
protected:
    void SetUp() override { gantrix::Localizer::setPreferredLanguages(std::vector<std::string>{"en-US"}); }
    void TearDown() override { gantrix::Localizer::setPreferredLanguages(std::nullopt); }
};
