# Window-free part of the alarm sounds: the sound list, the wave table and PlayAlarmSound.
target_sources(vekcore PRIVATE settings/AlarmSound.cpp)
