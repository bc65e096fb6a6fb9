# The settings record and its INI file.
vek_core_test(settings_test
    settings/CGeneralINITest.cpp
    settings/CPreferenceTest.cpp
    settings/FileNotesTest.cpp
    settings/OddSettingsFileTest.cpp
    settings/SaveUnderStressTest.cpp
    settings/WorkingDirectory.cpp
)

# The settings file's write order (synced, then renamed into place), seen through the file calls of
# this executable, wrapped at link time and recorded.
vek_core_test(settings_sync_test
    settings/SettingsFileSyncTest.cpp
    settings/WorkingDirectory.cpp
)
target_link_options(settings_sync_test PRIVATE
    "LINKER:--wrap=open,--wrap=open64,--wrap=write,--wrap=fsync,--wrap=fdatasync,--wrap=linkat"
    "LINKER:--wrap=rename,--wrap=renameat,--wrap=renameat2,--wrap=close")
