// What every fuzz target provides besides LLVMFuzzerTestOneInput: its seed inputs,
// built by code (fixture builders and regression rows), never committed as binaries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds();
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
