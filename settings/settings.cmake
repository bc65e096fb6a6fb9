# The settings record and its INI file (SimpleIni, header only).
target_sources(vekcore PRIVATE
    settings/CGeneralINI.cpp
    settings/CPreference.cpp
)
