# After Windowsの終了 answered Yes (win32_shut_down_e2e): the one log in DIR holds the count
# 2, START, then END, each line ended by CR LF, as the program writes them.
#   cmake -DDIR=... -P check_shut_down.cmake
file(GLOB logs "${DIR}/HK*.dat")
list(LENGTH logs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one log in ${DIR}, found ${count}: ${logs}")
endif()
# Compared as hexadecimal bytes, the line ends (0d0a) and all.
file(READ "${logs}" log HEX)
string(REPEAT "3[0-9]" 2 two)  # two ASCII digits
set(date "22${two}${two}2f${two}2f${two}22")
set(time "22${two}3a${two}3a${two}22")
set(record "${date}2c3[1-7]2c${time}2c")
if(NOT log MATCHES "^320d0a${record}310d0a${record}320d0a$")
  file(READ "${logs}" text)
  message(FATAL_ERROR "not START and END once:\n${text}\n${log}")
endif()
message(STATUS "START and END once")
