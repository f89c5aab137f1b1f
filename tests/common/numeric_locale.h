#pragma once
// The C library's numeric locale, which the test program's QApplication takes from the environment: the
// number texts of a workbook and of the import run follow it. Tests that expect a decimal point set "C".

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace jov::test {

class NumericLocale {
public:
    explicit NumericLocale(const char* name) : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
        ok_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    NumericLocale(const NumericLocale&) = delete;
    NumericLocale& operator=(const NumericLocale&) = delete;
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

class WithDecimalPoint : public testing::Test {
    NumericLocale c_{"C"};
};

} // namespace jov::test
