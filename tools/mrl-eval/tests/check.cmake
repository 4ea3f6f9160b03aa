# Runs mrl-eval (with FLAGS, if any) on FILE and checks its exit code (RC) and that its output
# contains each line of the file EXPECT.
execute_process(COMMAND ${EXE} ${FLAGS} ${FILE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT rc EQUAL RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${RC}; output:\n${all}")
endif()
file(STRINGS ${EXPECT} lines)
foreach(line IN LISTS lines)
  string(FIND "${all}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing in the output: ${line}\noutput:\n${all}")
  endif()
endforeach()
