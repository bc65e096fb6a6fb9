# Sources of vekui, the Qt user interface library: the shell (app/, but for main.cpp, which the
# executable builds), the pages (boards/, settings/, manual/), their shared widgets (widgets/), and the
# platform parts they run on that are not libraries of their own: the window's X11 effects
# (platform/x11/) and desktop notifications (platform/dbus/). The key listener is libVornax
# (platform/x11/vornax.cmake), the alarm player vekpulse (platform/pulse/pulse.cmake).
target_sources(vekui PRIVATE
    app/CTabCtrl.cpp
    app/CVekDozov2App.cpp
    app/CVekDozov2Dlg.cpp
    app/KeyListener.cpp
    app/PartyLink.cpp
    app/SingleInstance.cpp
    boards/BoardPage.cpp
    boards/SlotButton.cpp
    manual/CDlgManual.cpp
    platform/dbus/DesktopNotification.cpp
    platform/x11/DisplayProbe.cpp
    platform/x11/FocusOnRequest.cpp
    platform/x11/FullscreenCoverRules.cpp
    platform/x11/FullscreenWatch.cpp
    platform/x11/WindowDestroyWatch.cpp
    platform/x11/WindowEffects.cpp
    platform/x11/XcbWindowFilter.cpp
    settings/CDlgHelp.cpp
    settings/PartyDialog.cpp
    settings/KeyBindingsDialog.cpp
    settings/StatusLines.cpp
    widgets/DialogUnits.cpp
    widgets/EmbeddedWaves.cpp
    widgets/Resources.cpp
    widgets/StretchedPicture.cpp
    widgets/UiFont.cpp
    resources/art.qrc
    resources/sounds.qrc
)
set_target_properties(vekui PROPERTIES AUTORCC ON)
# Qt Network: the local socket of the one-overlay guard (app/SingleInstance).
find_package(Qt6 REQUIRED COMPONENTS Network)
target_link_libraries(vekui PUBLIC vekcore vekmqtt Vornax Qt6::Widgets Qt6::DBus Qt6::Network X11::X11 X11::Xext X11::xcb)
target_include_directories(vekui PUBLIC ${CMAKE_SOURCE_DIR})
# The engine has members named like Qt's keyword macros; Qt code uses Q_SIGNALS, Q_SLOTS, Q_EMIT.
target_compile_definitions(vekui PUBLIC QT_NO_KEYWORDS)
include(${CMAKE_SOURCE_DIR}/platform/pulse/pulse.cmake)
# The spoken alarm's speech engine (platform/espeak/espeak.cmake, included with the core).
target_link_libraries(vekui PUBLIC vekespeak)
