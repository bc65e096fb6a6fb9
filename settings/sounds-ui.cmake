# The alarm player on Qt Multimedia.
target_sources(vekui PRIVATE settings/QtAlarmPlayer.cpp)
