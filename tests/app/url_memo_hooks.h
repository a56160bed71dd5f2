#pragma once
// Test-only access to what opens a clicked link (by default the shell).

#include <string>

extern void (*zrUrlMemoOpen)(const std::wstring& target);
