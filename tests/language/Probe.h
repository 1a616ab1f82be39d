// The language tests' probe (language_probe) run as a program of its own with the environment a
// case gives: Qt reads the desktop's language from the environment once per process.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Variables set for the probe; every other language variable (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG, LC_TIME, LC_CTYPE) is removed.
using TEnv = std::vector<std::pair<const char*, const char*>>;

struct TProbeRun {
    int exitCode = -1; // -1: it crashed or did not end within a minute
    QStringList lines; // standard output's lines
    QString errors;
};

TProbeRun RunProbe(const TEnv& env, const QStringList& args);

// How the probe writes a text on one line: \, line feed and tab escaped.
QString Escaped(QString text);
