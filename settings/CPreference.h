#pragma once

#include <cstdint>
#include <string>

// The overlay's six user settings and the file "Vek Timer Setting.ini" that keeps them between runs.
//
// The program has one record, GetInstance(), created and loaded on first use and kept until the
// process ends. Further records may be constructed (tests do), each reading and writing the file
// in the working directory of the moment.
class CPreference
{
public:
    static constexpr const char* kFileName = "Vek Timer Setting.ini";

    // The program's record; the first call loads it from the file.
    static CPreference* GetInstance();

    CPreference() = default;
    virtual ~CPreference();

    // Fills every field from the file; missing values take their defaults.
    void Load();
    // Writes all six values to the file. A save that fails is ignored and the fields keep their values.
    void Save();

    // The settings file in the current working directory, built afresh for each load and save.
    static std::string filePath();

    bool mostTop = true;
    bool backgroundTransparent = true;
    std::int32_t transparencyRate = 100;
    bool alarmOn = true;
    std::int32_t alarmKind = 1;
    bool mouseOn = true;
};
