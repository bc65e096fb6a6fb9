# The key record the key listener sends and the boards read.
vek_core_test(keys_test
    keys/HookKeyRecordTest.cpp
)
