# Runs at install time, once a desktop entry: writes ZR_DESKTOP_ENTRY (the file name) from its
# template in ZR_DESKTOP_SOURCE_DIR, with Exec naming ZR_DESKTOP_COMMAND in the prefix's bin folder,
# and installs it into share/applications. The entry is written when the prefix is known, so that
# it names the installed program also under `cmake --install --prefix` and in the package.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/${ZR_DESKTOP_COMMAND}")
if(exec MATCHES "[\r\n\t]")
  message(FATAL_ERROR "The installation prefix '${CMAKE_INSTALL_PREFIX}' holds a control character; a desktop entry can not name it")
endif()
# The path is one quoted argument of Exec (\, ", ` and $ escaped in it, a literal % doubled), and
# the key's value escapes each backslash once more.
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(exec "\"${exec}\"")
string(REPLACE "\\" "\\\\" ZR_DESKTOP_EXEC "${exec}")
set(written "${ZR_DESKTOP_BINARY_DIR}/${ZR_DESKTOP_ENTRY}")
configure_file("${ZR_DESKTOP_SOURCE_DIR}/${ZR_DESKTOP_ENTRY}.in" "${written}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${written}")
