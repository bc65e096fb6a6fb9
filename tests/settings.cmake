# The settings record and its INI file.
vek_core_test(settings_test
    settings/CGeneralINITest.cpp
    settings/CPreferenceTest.cpp
    settings/OddSettingsFileTest.cpp
    settings/SaveUnderStressTest.cpp
    settings/WorkingDirectory.cpp
)
