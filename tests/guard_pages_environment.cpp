// With ZAQ_GUARD_PAGES=end or start, every region the plug-in's code takes in this test program
// lies against a no-access page on that side, for the whole run.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "guard_pages.h"

namespace {

class GuardPagesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* asked = std::getenv("ZAQ_GUARD_PAGES");
        if (asked == nullptr || *asked == '\0') return;
        GuardSide side;
        const std::wstring word(asked, asked + strlen(asked));
        ASSERT_TRUE(ParseGuardSide(word.c_str(), side))
            << "ZAQ_GUARD_PAGES must be end or start, not " << asked;
        InstallGuardPages(GetModuleHandleW(nullptr), side);
        std::cout << "Every region the plug-in's code takes lies against a no-access page at its " << asked
                  << "." << std::endl;
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new GuardPagesEnvironment);

}  // namespace
