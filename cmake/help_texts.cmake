# The programs' descriptions, all made from the help texts of src/cli/help/
# by help_generator when the programs are built: the --help texts (a header
# for the programs), the manual pages and the bash and zsh completions.
# A new option or command is written once, into its help text.
set(DXFKRD_HELP_DIR ${PROJECT_SOURCE_DIR}/src/cli/help)
set(DXFKRD_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(GLOB DXFKRD_HELP_TEXTS CONFIGURE_DEPENDS ${DXFKRD_HELP_DIR}/*.txt)

add_executable(help_generator ${DXFKRD_HELP_DIR}/help_generator.cpp)
set_target_properties(help_generator PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(DXFKRD_HELP_HEADER ${DXFKRD_GENERATED_DIR}/help/help_texts.h)
add_custom_command(OUTPUT ${DXFKRD_HELP_HEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DXFKRD_GENERATED_DIR}/help
  COMMAND help_generator header ${DXFKRD_HELP_DIR} ${DXFKRD_HELP_HEADER} dxfkrd dxfkrd-gui
  DEPENDS help_generator ${DXFKRD_HELP_TEXTS}
  COMMENT "Help texts")
add_custom_target(dxfkrd_help_header DEPENDS ${DXFKRD_HELP_HEADER})

# help_texts_for(TARGET): TARGET includes "help/help_texts.h".
function(help_texts_for target)
  add_dependencies(${target} dxfkrd_help_header)
  target_include_directories(${target} PRIVATE ${DXFKRD_GENERATED_DIR})
endfunction()

# Manual pages (plain for checking, compressed for installing) and
# completions, in build/man and build/completion.
set(DXFKRD_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(DXFKRD_COMPLETION_DIR ${CMAKE_BINARY_DIR}/completion)
set(DXFKRD_DESCRIPTION_FILES)
foreach(program dxfkrd dxfkrd-gui)
  add_custom_command(OUTPUT ${DXFKRD_MAN_DIR}/${program}.1 ${DXFKRD_MAN_DIR}/${program}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DXFKRD_MAN_DIR}
    COMMAND help_generator man ${DXFKRD_HELP_DIR} ${program} ${PROJECT_VERSION} ${DXFKRD_MAN_DIR}/${program}.1
    COMMAND gzip -9nkf ${DXFKRD_MAN_DIR}/${program}.1
    DEPENDS help_generator ${DXFKRD_HELP_TEXTS}
    COMMENT "Manual page ${program}(1)")
  list(APPEND DXFKRD_DESCRIPTION_FILES ${DXFKRD_MAN_DIR}/${program}.1.gz)
endforeach()
add_custom_command(OUTPUT ${DXFKRD_COMPLETION_DIR}/bash/dxfkrd ${DXFKRD_COMPLETION_DIR}/zsh/_dxfkrd
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DXFKRD_COMPLETION_DIR}/bash ${DXFKRD_COMPLETION_DIR}/zsh
  COMMAND help_generator bash ${DXFKRD_HELP_DIR} dxfkrd ${DXFKRD_COMPLETION_DIR}/bash/dxfkrd
  COMMAND help_generator zsh ${DXFKRD_HELP_DIR} dxfkrd ${DXFKRD_COMPLETION_DIR}/zsh/_dxfkrd
  DEPENDS help_generator ${DXFKRD_HELP_TEXTS}
  COMMENT "Shell completions")
list(APPEND DXFKRD_DESCRIPTION_FILES ${DXFKRD_COMPLETION_DIR}/bash/dxfkrd ${DXFKRD_COMPLETION_DIR}/zsh/_dxfkrd)
add_custom_target(dxfkrd_descriptions ALL DEPENDS ${DXFKRD_DESCRIPTION_FILES})
