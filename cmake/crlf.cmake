# Copies a text file with CR LF line ends: cmake -DIN=<file> -DOUT=<file> -P crlf.cmake. Lines
# already ending in CR LF are kept as they are; the Windows operators read these in Notepad.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
