# Sources of the Qt user interface library.
target_sources(vekui PRIVATE
    app/CTabCtrl.cpp
    app/CVekDozov2App.cpp
    app/CVekDozov2Dlg.cpp
    app/DesktopNotification.cpp
    app/DialogUnits.cpp
    app/FocusOnRequest.cpp
    app/KeyListener.cpp
    app/Resources.cpp
    app/StretchedPicture.cpp
    app/WindowDestroyWatch.cpp
    app/WindowEffects.cpp
    boards/BoardPage.cpp
    boards/CDlgBuyodo.cpp
    boards/CDlgHyulpoong.cpp
    boards/SlotButton.cpp
    manual/CDlgManual.cpp
    settings/CDlgHelp.cpp
    resources/art.qrc
    resources/sounds.qrc
)
set_target_properties(vekui PROPERTIES AUTORCC ON)
target_link_libraries(vekui PUBLIC vekcore Vornax Qt6::Widgets Qt6::DBus X11::X11 X11::Xext)
target_include_directories(vekui PUBLIC ${CMAKE_SOURCE_DIR})
# The engine has members named like Qt's keyword macros; Qt code uses Q_SIGNALS, Q_SLOTS, Q_EMIT.
target_compile_definitions(vekui PUBLIC QT_NO_KEYWORDS)
include(${CMAKE_SOURCE_DIR}/settings/sounds-ui.cmake)
