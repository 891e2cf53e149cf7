; The Windows installer: the program into C:\teclandia\, its six sound cues into
; C:\teclandia\som\ (the one folder it plays them from), a Start menu entry and an uninstaller
; listed under Add/Remove Programs. makensis gets the built files as defines (CMakeLists.txt):
; VERSION, FILE_VERSION, EXE, CUE_DIR, ICON and OUTFILE.
;
; The folder is fixed because the program looks for its sounds there and nowhere else.
; "setup.exe /S" installs and "uninstall.exe /S" uninstalls without a window.

Unicode true
; The default x86 stub does not start where only 64-bit Windows programs run.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "TECLANDIA"
!define PUBLISHER "TECLANDIA"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TECLANDIA"
!define STARTMENU_LINK "$SMPROGRAMS\TECLANDIA.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "C:\teclandia"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1046 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1046 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do ${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\teclandia.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

!macro CueFiles DO
  !insertmacro ${DO} TYPE.wav
  !insertmacro ${DO} HAND.wav
  !insertmacro ${DO} RED_LERT.wav
  !insertmacro ${DO} ALERT.wav
  !insertmacro ${DO} CONGRATS.wav
  !insertmacro ${DO} APPLAUSE.wav
!macroend
!macro InstallCue NAME
  File "${CUE_DIR}\${NAME}"
!macroend
!macro RemoveCue NAME
  Delete "$INSTDIR\som\${NAME}"
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "TECLANDIA"
  SetOutPath "$INSTDIR"
  File "/oname=teclandia.exe" "${EXE}"
  ; The learner's own sounds, put in place of ours, survive a new installation.
  SetOutPath "$INSTDIR\som"
  SetOverwrite off
  !insertmacro CueFiles InstallCue
  SetOverwrite on

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${STARTMENU_LINK}" "$INSTDIR\teclandia.exe" "" "$INSTDIR\teclandia.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\teclandia.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there, by name, and the folders only when nothing else is left
; in them: files a learner added stay where they are.
Section "Uninstall"
  Delete "${STARTMENU_LINK}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  !insertmacro CueFiles RemoveCue
  RMDir "$INSTDIR\som"
  Delete "$INSTDIR\teclandia.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
