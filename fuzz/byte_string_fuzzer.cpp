// Fuzzes the string operations with random contents and counts.
//
// Each input builds strings from random bytes (longer than the 255-byte
// capacity too) and cuts them with left_part and right_part by random
// counts, negative ones included. Checked against std::string: a string
// longer than the capacity and a negative count are refused with run-time
// error 5 naming the operation, everything else gives exactly the bytes it
// should, and copies never share storage.
#include "display/run_time_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "intro/byte_string.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

using intro::ByteString;

using fuzz::check;
using fuzz::fail;

bool holds(ByteString const& s, std::string const& model)
{
    if (s.length() != static_cast<std::int16_t>(model.size()) || intro::text_length(s) != s.length()
        || s.empty() != model.empty() || s.view() != model || s.bytes().size() != model.size())
        return false;
    for (std::int16_t i = 0; i < s.length(); ++i) {
        if (s[i] != static_cast<std::uint8_t>(model[static_cast<std::size_t>(i)]))
            return false;
    }
    return true;
}

template<typename Operation> std::optional<display::RunTimeError> refusal_of(Operation&& operation)
{
    try {
        operation();
    } catch (display::RunTimeError const& error) {
        return error;
    } catch (...) {
        fail("a string operation threw something other than a run-time error");
    }
    return std::nullopt;
}

void check_refusal(std::optional<display::RunTimeError> const& refusal, bool expected, char const* place)
{
    check(refusal.has_value() == expected, expected ? "a bad argument was not refused" : "a good argument was refused");
    if (refusal) {
        check(refusal->number() == display::RunTimeErrorNumber::illegal_function_call,
            "a refusal was not run-time error 5");
        check(std::strcmp(refusal->place(), place) == 0, "a refusal names the wrong place");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    ByteString current;
    std::string model;

    while (!in.empty()) {
        switch (in.byte() % 4) {
        case 0: {
            // New contents, up to 300 bytes, through either constructor.
            std::size_t const length = in.raw_uint16() % 301;
            auto const bytes = in.bytes(length);
            std::string const text(bytes.begin(), bytes.end());
            bool const through_view = in.byte() & 1;
            ByteString made;
            auto const refusal = refusal_of(
                [&] { made = through_view ? ByteString { std::string_view { text } } : ByteString { bytes }; });
            check_refusal(refusal, text.size() > 255, "byte_string.assign");
            if (!refusal) {
                check(holds(made, text), "a new string does not hold its bytes");
                current = made;
                model = text;
            } else {
                check(holds(made, {}), "a refused string changed its target");
            }
            break;
        }
        case 1:
        case 2: {
            bool const left = in.byte() & 1;
            std::int16_t const count = in.int16();
            ByteString cut;
            auto const refusal = refusal_of(
                [&] { cut = left ? intro::left_part(current, count) : intro::right_part(current, count); });
            check_refusal(refusal, count < 0, left ? "byte_string.left_part" : "byte_string.right_part");
            check(holds(current, model), "cutting a string changed it");
            if (refusal)
                break;
            std::size_t const kept = std::min<std::size_t>(static_cast<std::size_t>(count), model.size());
            std::string const expected = left ? model.substr(0, kept) : model.substr(model.size() - kept);
            check(holds(cut, expected), "a cut gives the wrong bytes");
            if (in.byte() & 1) {
                current = cut;
                model = expected;
            }
            break;
        }
        case 3: {
            // A copy keeps its bytes when the string it was copied from is replaced.
            ByteString const copy = current;
            std::string const copied = model;
            std::uint8_t const count = in.byte();
            current = intro::right_part(current, count);
            model = model.substr(model.size() - std::min<std::size_t>(model.size(), count));
            check(holds(current, model), "a cut gives the wrong bytes");
            check(holds(copy, copied), "a copy changed with its original");
            current = copy;
            model = copied;
            check(current == copy, "a string differs from its copy");
            break;
        }
        }
    }
    return 0;
}
