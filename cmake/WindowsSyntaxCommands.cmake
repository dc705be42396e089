# Turns a native build's compile_commands.json into MinGW-w64 syntax checks of the Qt-using
# sources, one small shell script each (its first line names the source), for
# scripts/check-portability.sh:
#   cmake -DDATABASE=<compile_commands.json> -DSOURCE_DIR=<tree> -DCOMPILER=<mingw g++>
#         -DSHIM_DIR=<folder> -DOUTPUT=<folder> -P WindowsSyntaxCommands.cmake
# Each source is compiled with -fsyntax-only against Debian's Qt headers with the native build's
# include folders, defines and generated (moc, uic) headers, but with Windows' system headers,
# so a call or type that Windows lacks fails. Warnings are off: Qt's Linux headers declare its
# exports without the Windows import attribute.
foreach(required DATABASE SOURCE_DIR COMPILER SHIM_DIR OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()

# The console's Qt-using layers and the simulated robot; platform/ only where it is shared by all
# systems, the robot without its pseudo-terminal (robot/pty_link_windows.cpp stands in for it on
# Windows).
set(checked_folders "^(text|links|session|app|platform|robot)/")
set(system_folders "(^|/)(posix|windows)/|^robot/pty_link\\.cpp$")

file(READ "${DATABASE}" database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
file(MAKE_DIRECTORY "${OUTPUT}")
foreach(index RANGE ${last})
    string(JSON file GET "${database}" ${index} file)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    if(NOT relative MATCHES "${checked_folders}" OR relative MATCHES "${system_folders}"
       OR NOT relative MATCHES "\\.cpp$")
        continue()
    endif()
    string(JSON directory GET "${database}" ${index} directory)
    string(JSON command GET "${database}" ${index} command)
    separate_arguments(arguments UNIX_COMMAND "${command}")
    list(POP_FRONT arguments) # the native compiler
    set(kept "")
    set(skip_next FALSE)
    foreach(argument IN LISTS arguments)
        if(skip_next)
            set(skip_next FALSE)
        elseif(argument STREQUAL "-o")
            set(skip_next TRUE)
        elseif(argument MATCHES "^-(c|g|O.*|W.*|f.*)$")
            # Compiling, debugging, optimising, warning and code-generation flags: none matter to
            # a syntax check, and the sanitizers' do not exist for MinGW.
        else()
            list(APPEND kept "${argument}")
        endif()
    endforeach()
    list(JOIN kept " " kept)
    file(WRITE "${OUTPUT}/${index}.sh"
         "# ${relative}\ncd ${directory} && ${COMPILER} -fsyntax-only -w -I${SHIM_DIR} ${kept}\n")
endforeach()
