# Tests of the bitmap fonts, cached text, the debug overlay and the tuning
# panel. The device tests embed the fonts that the build makes.
get_property(_fonts_rc GLOBAL PROPERTY VELLUMAR_FONTS_RC)
get_property(_font_files GLOBAL PROPERTY VELLUMAR_FONT_FILES)

vellumar_add_test(NAME Graphics.FontFile SOURCES FontFileTest.cpp LIBS VellumarGraphics VellumarTestSupport)
vellumar_add_test(NAME Graphics.Font SOURCES FontTest.cpp LIBS VellumarGraphics VellumarTestSupport)
vellumar_add_test(NAME Graphics.CachedText SOURCES CachedTextTest.cpp LIBS VellumarGraphics VellumarTestSupport)
vellumar_add_test(NAME Graphics.FontDevice SOURCES FontDeviceTest.cpp RESOURCES "${_fonts_rc}"
  LIBS VellumarGraphics VellumarTestSupport DISPLAY)
add_dependencies(Graphics.FontDevice VellumarFonts)
set_source_files_properties("${_fonts_rc}" PROPERTIES OBJECT_DEPENDS "${_font_files}")

vellumar_add_test(NAME Graphics.DebugInfo SOURCES DebugInfoTest.cpp LIBS VellumarGraphics VellumarTestSupport DISPLAY)
vellumar_add_test(NAME Graphics.DebugInfoDevice SOURCES DebugInfoDeviceTest.cpp RESOURCES "${_fonts_rc}"
  LIBS VellumarGraphics VellumarTestSupport DISPLAY)
add_dependencies(Graphics.DebugInfoDevice VellumarFonts)

vellumar_add_test(NAME Graphics.TuningPanel SOURCES TuningPanelTest.cpp LIBS VellumarGraphics VellumarTestSupport)
vellumar_add_test(NAME Graphics.TuningPanelDevice SOURCES TuningPanelDeviceTest.cpp RESOURCES "${_fonts_rc}"
  LIBS VellumarGraphics VellumarTestSupport DISPLAY)
add_dependencies(Graphics.TuningPanelDevice VellumarFonts)
