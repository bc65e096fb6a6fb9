# The key model: actions, bindings and their stored form, labels, presets and conflicts.
vek_core_test(keys_test
    keys/KeyBindingTest.cpp
    keys/KeyBindingsSectionTest.cpp
    keys/KeyBindingsTest.cpp
    keys/KeyLabelTest.cpp
)
