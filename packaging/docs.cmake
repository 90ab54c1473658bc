# The package's documents that name its version, made from their templates:
#   cmake -DVERSION=1.2 -DMAINTAINER="Name <mail>" -DSOURCE_DIR=packaging \
#         -DOUTPUT_DIR=DIR -P docs.cmake
# DIR/changelog is packaging/changelog, with an entry for VERSION on top when
# its newest entry is of another version (dated now, or SOURCE_DATE_EPOCH);
# DIR/varnick.1 and DIR/io.github.varnick.varnick.metainfo.xml name VERSION
# and the date of that newest entry.
foreach(name VERSION MAINTAINER SOURCE_DIR OUTPUT_DIR)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "docs.cmake needs -D${name}=...")
    endif()
endforeach()

file(READ ${SOURCE_DIR}/changelog changelog)
if(NOT changelog MATCHES "^varnick \\(([^)]+)\\)")
    message(FATAL_ERROR "${SOURCE_DIR}/changelog does not begin with an entry of varnick")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    string(TIMESTAMP now "%a, %d %b %Y %H:%M:%S +0000" UTC)
    string(PREPEND changelog "varnick (${VERSION}) unstable; urgency=medium\n\n"
           "  * Version ${VERSION}.\n\n -- ${MAINTAINER}  ${now}\n\n")
endif()
file(WRITE ${OUTPUT_DIR}/changelog "${changelog}")

# The newest entry's date, "Wed, 16 Dec 2026 08:00:00 +0000", as 2026-12-16.
if(NOT changelog MATCHES "\n -- [^\n]*  [A-Za-z]+, ([0-9]+) ([A-Za-z]+) ([0-9]+) ")
    message(FATAL_ERROR "the newest entry of the changelog has no date")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
if(month LESS 0)
    message(FATAL_ERROR "the newest entry of the changelog has no date")
endif()
math(EXPR month "${month} + 1")
if(month LESS 10)
    set(month 0${month})
endif()
string(LENGTH ${day} length)
if(length EQUAL 1)
    set(day 0${day})
endif()
set(VARNICK_VERSION ${VERSION})
set(VARNICK_RELEASE_DATE ${year}-${month}-${day})
configure_file(${SOURCE_DIR}/varnick.1.in ${OUTPUT_DIR}/varnick.1 @ONLY)
configure_file(${SOURCE_DIR}/io.github.varnick.varnick.metainfo.xml.in
               ${OUTPUT_DIR}/io.github.varnick.varnick.metainfo.xml @ONLY)
