#pragma once
// Test-only access to the about box's question for the 32-bit run time (by
// default asked of the x86 runner).

extern bool (*zrAboutFind32BitRuntime)(wchar_t* buffer, int bytes);
