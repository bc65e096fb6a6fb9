# The key record the key listener sends and the boards read; the key model: actions, bindings and their
# stored form, labels, presets and conflicts.
vek_core_test(keys_test
    keys/HookKeyRecordTest.cpp
    keys/KeyBindingTest.cpp
    keys/KeyBindingsSectionTest.cpp
    keys/KeyBindingsTest.cpp
    keys/KeyLabelTest.cpp
)
