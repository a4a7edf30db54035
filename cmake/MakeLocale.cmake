# cmake -DLOCALEDEF=... -DNAME=de_DE -DCHARMAP=UTF-8 -DDIR=... -P MakeLocale.cmake
# Compiles one glibc locale into DIR/NAME.CHARMAP. localedef reports mere
# warnings with status 1, and a machine without the locale sources makes
# nothing; the tests that want the locale skip then, so neither stops a build.
if(LOCALEDEF)
  file(MAKE_DIRECTORY ${DIR})
  execute_process(COMMAND ${LOCALEDEF} -c -i ${NAME} -f ${CHARMAP} ${DIR}/${NAME}.${CHARMAP}
    OUTPUT_QUIET ERROR_QUIET)
endif()
file(TOUCH ${DIR}/${NAME}.${CHARMAP}.stamp)
