# The session file, its keeper and writer, and the window place rule.
vek_core_test(session_test
    session/SessionFileTest.cpp
    session/SessionKeeperTest.cpp
    settings/WorkingDirectory.cpp
)
