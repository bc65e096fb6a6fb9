# What the player is told when there is no display to open the window on, per desktop.
vek_core_test(desktop_test
    desktop/DisplayProblemTest.cpp
    desktop/HomeFolderTest.cpp
)
