; The Windows setup program (NSIS), built by scripts/windows-setup.sh:
;   makensis -DVERSION=<x.y.z> -DFILES=<files.nsh> -DLICENSE=<LICENSE> -DICON=<torvane.ico>
;            -DOUTFILE=<Torvane-x.y.z-setup.exe> installer.nsi
; FILES defines the macros InstallFiles and RemoveFiles for the deployed folder
; (scripts/windows-nsis-files.sh), so the uninstaller removes what was installed and nothing else:
; never the operator's config.ini, channels.ini or recordings, wherever they were written.
;
; Per user by default, without administrator rights: the programs in
; %LOCALAPPDATA%\Programs\Torvane, the settings in %LOCALAPPDATA%\Torvane (the Start-menu entry's
; working folder, as the console keeps config.ini in its working folder). /AllUsers installs for
; every user in Program Files, and needs the setup program run as administrator.
; /S installs silently; installing again over an install upgrades it in place.
; 64-bit, like the programs: it runs where they run, and sees the registry and folders they see.
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "${FILES}"

!define PRODUCT "Torvane"
!define PUBLISHER "The Torvane developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Torvane"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SetCompressor /SOLID lzma
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}, GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_LICENSEPAGE_TEXT_TOP "Torvane is free software under the GNU General Public License, version 3 or later."
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The entry in "Apps & features" (Programs and Features): `root` HKCU or HKLM, `size` in KiB.
!macro WriteUninstallEntry root size
    WriteRegStr ${root} "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr ${root} "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr ${root} "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr ${root} "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\torvane.exe,0"
    WriteRegStr ${root} "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr ${root} "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr ${root} "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr ${root} "${UNINSTALL_KEY}" "URLInfoAbout" "https://github.com/torvane/torvane"
    WriteRegDWORD ${root} "${UNINSTALL_KEY}" "EstimatedSize" ${size}
    WriteRegDWORD ${root} "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD ${root} "${UNINSTALL_KEY}" "NoRepair" 1
!macroend

Var AllUsers
; The Start-menu entry's working folder: where the console reads and writes its files.
Var DataFolder

Function .onInit
    StrCpy $AllUsers 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/AllUsers" $1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    ${If} $AllUsers = 1
        SetShellVarContext all
        StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
        ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
        ; Each user's own folder: the shell expands the variable when the entry starts.
        StrCpy $DataFolder "%LOCALAPPDATA%\${PRODUCT}"
    ${Else}
        SetShellVarContext current
        ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
        StrCpy $DataFolder "$LOCALAPPDATA\${PRODUCT}"
    ${EndIf}
    ; An upgrade goes where the installed version is.
    ${If} $1 != ""
        StrCpy $INSTDIR $1
    ${EndIf}
FunctionEnd

Section "Torvane"
    ${If} $AllUsers = 1
        UserInfo::GetAccountType
        Pop $0
        ${If} $0 != "Admin"
            MessageBox MB_ICONSTOP "Installing for all users needs the setup program run as administrator." /SD IDOK
            Abort
        ${EndIf}
    ${EndIf}
    !insertmacro InstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The installing user's settings folder; with /AllUsers every other user makes theirs once
    ; (see docs/windows.md).
    SetShellVarContext current
    CreateDirectory "$LOCALAPPDATA\${PRODUCT}"
    ${If} $AllUsers = 1
        SetShellVarContext all
    ${EndIf}
    ; The entry's working folder is $OUTDIR, set as it is: for /AllUsers it holds the variable.
    StrCpy $OUTDIR "$DataFolder"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\torvane.exe" "" "$INSTDIR\torvane.exe" 0 \
        SW_SHOWNORMAL "" "Operator console for small two-motor robots"
    SetOutPath "$INSTDIR"

    ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
    ${If} $AllUsers = 1
        !insertmacro WriteUninstallEntry HKLM $1
    ${Else}
        !insertmacro WriteUninstallEntry HKCU $1
    ${EndIf}
SectionEnd

Function un.onInit
    ; The uninstaller knows which install it belongs to by the key that names its folder.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        SetShellVarContext all
        StrCpy $AllUsers 1
    ${Else}
        SetShellVarContext current
        StrCpy $AllUsers 0
    ${EndIf}
FunctionEnd

Section "Uninstall"
    !insertmacro RemoveFiles
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: an operator who started torvane.exe from here keeps config.ini.
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ${If} $AllUsers = 1
        DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${Else}
        DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${EndIf}
    ; The settings folder (%LOCALAPPDATA%\Torvane) and what is in it stay.
SectionEnd
