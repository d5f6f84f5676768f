# Copies the text file IN to OUT with DOS and Windows line ends, CR LF:
# cmake -DIN=... -DOUT=... -P dos_text.cmake
file(READ ${IN} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
