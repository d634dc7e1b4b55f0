#!/usr/bin/python3
"""A plain window that asks the window manager for full screen, as a video player or a game does:

    cover_window.py
"""
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window(title="cover")
window.connect("destroy", Gtk.main_quit)
window.fullscreen()
window.show_all()
Gtk.main()
