// An output path that may hold strftime fields ("line3-%Y-%m-%d.csv"): daily, hourly or any
// other files, each named by the local time of the readings in it.
#pragma once

#include <ctime>
#include <string>

// Whether path holds any field (a "%%" counts: it stands for "%").
bool HasTimeFields(const std::string& path);
// Empty when every '%' starts a field a file name can use (no %n, %t or a '%' at the end),
// else what is wrong, for the command line's message.
std::string TimeFieldsFault(const std::string& path);
// path with its fields filled in for the local time at t.
std::string ExpandTimeFields(const std::string& path, std::time_t t);
