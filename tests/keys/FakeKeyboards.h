// Keyboard maps for the key model's tests: the keys of a usual PC keyboard under three layouts, as
// the X server's mapping lists them (plain and shifted symbol of each keycode).
#pragma once

#include "core/keys/KeysymTable.h"

#include <X11/keysym.h>

namespace keytest {

// Keys every layout here shares: keypad, editing block, function keys, modifiers.
inline vek::KeysymTable commonKeys()
{
    vek::KeysymTable t;
    t.setKey(87, XK_KP_End, XK_KP_1).setKey(88, XK_KP_Down, XK_KP_2).setKey(89, XK_KP_Next, XK_KP_3);
    t.setKey(83, XK_KP_Left, XK_KP_4).setKey(84, XK_KP_Begin, XK_KP_5).setKey(85, XK_KP_Right, XK_KP_6);
    t.setKey(79, XK_KP_Home, XK_KP_7).setKey(80, XK_KP_Up, XK_KP_8).setKey(81, XK_KP_Prior, XK_KP_9);
    t.setKey(90, XK_KP_Insert, XK_KP_0).setKey(91, XK_KP_Delete, XK_KP_Decimal);
    t.setKey(82, XK_KP_Subtract, XK_KP_Subtract).setKey(86, XK_KP_Add, XK_KP_Add);
    t.setKey(104, XK_KP_Enter).setKey(106, XK_KP_Divide).setKey(63, XK_KP_Multiply);
    t.setKey(119, XK_Delete).setKey(118, XK_Insert).setKey(110, XK_Home).setKey(112, XK_Prior);
    t.setKey(9, XK_Escape).setKey(22, XK_BackSpace).setKey(23, XK_Tab, XK_ISO_Left_Tab).setKey(36, XK_Return);
    t.setKey(65, XK_space).setKey(111, XK_Up).setKey(113, XK_Left);
    for (int n = 0; n < 10; ++n)
        t.setKey(67 + n, XK_F1 + n);
    t.setKey(95, XK_F11).setKey(96, XK_F12);
    t.setKey(37, XK_Control_L).setKey(50, XK_Shift_L).setKey(64, XK_Alt_L, XK_Meta_L).setKey(133, XK_Super_L);
    t.setKey(77, XK_Num_Lock).setKey(66, XK_Caps_Lock).setKey(130, XK_Hangul).setKey(131, XK_Hangul_Hanja);
    return t;
}

// US English (also the Korean layout's plain level).
inline vek::KeysymTable usLayout()
{
    vek::KeysymTable t = commonKeys();
    const unsigned long shifted[] = {XK_exclam,    XK_at,          XK_numbersign, XK_dollar,
                                     XK_percent,   XK_asciicircum, XK_ampersand,  XK_asterisk,
                                     XK_parenleft, XK_parenright};
    for (int n = 1; n <= 10; ++n)
        t.setKey(9 + n, n == 10 ? XK_0 : XK_0 + n, shifted[n - 1]);
    t.setKey(20, XK_minus, XK_underscore).setKey(21, XK_equal, XK_plus).setKey(61, XK_slash, XK_question);
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int firsts[] = {24, 38, 52};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; rows[r][i] != 0; ++i)
            t.setKey(firsts[r] + i, rows[r][i], rows[r][i] - 'a' + 'A');
    }
    return t;
}

// German: Z and Y swapped, ß beside 0, "-" where US has "/", umlauts.
inline vek::KeysymTable germanLayout()
{
    vek::KeysymTable t = usLayout();
    t.setKey(29, XK_z, XK_Z).setKey(52, XK_y, XK_Y);
    t.setKey(20, XK_ssharp, XK_question).setKey(21, XK_dead_acute, XK_dead_grave);
    t.setKey(61, XK_minus, XK_underscore).setKey(47, XK_odiaeresis, XK_Odiaeresis);
    t.setKey(48, XK_adiaeresis, XK_Adiaeresis);
    return t;
}

// French AZERTY: the top row's digits on the shifted level, "-" on the "6" key, A and Q swapped.
inline vek::KeysymTable frenchLayout()
{
    vek::KeysymTable t = usLayout();
    const unsigned long plain[] = {XK_ampersand, XK_eacute, XK_quotedbl,   XK_apostrophe, XK_parenleft,
                                   XK_minus,     XK_egrave, XK_underscore, XK_ccedilla,   XK_agrave};
    for (int n = 1; n <= 10; ++n)
        t.setKey(9 + n, plain[n - 1], n == 10 ? XK_0 : XK_0 + n);
    t.setKey(20, XK_parenright, XK_degree).setKey(61, XK_exclam, XK_section);
    t.setKey(24, XK_a, XK_A).setKey(38, XK_q, XK_Q);
    return t;
}

} // namespace keytest
