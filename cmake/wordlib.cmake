# The keyword dictionary resources/wordLib1.dat, made at build time from the
# word list of Debian's python3-jieba (nouns and proper nouns of 2 to 5
# characters). Without the package the program still builds; keyword
# extraction then proposes nothing.
find_package(Python3 COMPONENTS Interpreter)
set(VNK_WORDLIB_SOURCE "")
if(Python3_Interpreter_FOUND)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} -c "import jieba,os;print(os.path.join(os.path.dirname(jieba.__file__),'dict.txt'))"
    OUTPUT_VARIABLE VNK_WORDLIB_SOURCE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT VNK_WORDLIB_SOURCE OR NOT EXISTS "${VNK_WORDLIB_SOURCE}")
  execute_process(COMMAND sh -c "dpkg -L python3-jieba 2>/dev/null | grep '/jieba/dict.txt$' | head -n 1"
    OUTPUT_VARIABLE VNK_WORDLIB_SOURCE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

if(Python3_Interpreter_FOUND AND VNK_WORDLIB_SOURCE AND EXISTS "${VNK_WORDLIB_SOURCE}")
  set(VNK_WORDLIB ${VNK_STAGE_DIR}/resources/wordLib1.dat)
  add_custom_command(
    OUTPUT ${VNK_WORDLIB}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make-wordlib.py ${VNK_WORDLIB} ${VNK_WORDLIB_SOURCE}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-wordlib.py ${VNK_WORDLIB_SOURCE}
    COMMENT "Generating the keyword dictionary wordLib1.dat"
    VERBATIM)
  add_custom_target(vnk_wordlib ALL DEPENDS ${VNK_WORDLIB})
  add_dependencies(Velnomark vnk_wordlib)
else()
  message(WARNING "python3-jieba not found: wordLib1.dat is not built and keyword extraction will propose nothing")
endif()
