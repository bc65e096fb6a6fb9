# Window-free part of the alarm sounds: the sound list, the wave table, PlayAlarmSound and the PCM
# decoding of a wave.
target_sources(vekcore PRIVATE settings/AlarmSound.cpp settings/PcmWave.cpp)
