# Install step: the desktop entry with the launcher's absolute path in this install tree.
# Set before: ZQ_DESKTOP_TEMPLATE, ZQ_DESKTOP_OUTPUT, ZQ_LAUNCHER_DIR, ZQ_APPLICATIONS_DIR
# (the last two relative to the install prefix unless absolute).
foreach(_var ZQ_LAUNCHER_DIR ZQ_APPLICATIONS_DIR)
  if(NOT IS_ABSOLUTE "${${_var}}")
    set(${_var} "${CMAKE_INSTALL_PREFIX}/${${_var}}")
  endif()
endforeach()
set(_launcher "${ZQ_LAUNCHER_DIR}/zqhexeditor-open")

# Exec quoting: a double-quoted argument with \, ", ` and $ escaped and % doubled; the whole
# value is then a key-file string, in which every backslash is doubled once more.
set(_arg "${_launcher}")
string(REPLACE "\\" "\\\\" _arg "${_arg}")
string(REPLACE "\"" "\\\"" _arg "${_arg}")
string(REPLACE "`" "\\`" _arg "${_arg}")
string(REPLACE "$" "\\$" _arg "${_arg}")
string(REPLACE "%" "%%" _arg "${_arg}")
set(_exec "\"${_arg}\"")
string(REPLACE "\\" "\\\\" _exec "${_exec}")

file(READ "${ZQ_DESKTOP_TEMPLATE}" _text)
string(REPLACE "@ZQ_LAUNCHER_EXEC@" "${_exec}" _text "${_text}")
file(WRITE "${ZQ_DESKTOP_OUTPUT}" "${_text}")
file(INSTALL DESTINATION "${ZQ_APPLICATIONS_DIR}" TYPE FILE FILES "${ZQ_DESKTOP_OUTPUT}")
