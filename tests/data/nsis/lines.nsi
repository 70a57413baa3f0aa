SetCompressor bzip2
OutFile "lines.exe"
InstallDir "$TEMP\lines"
Section
SetOutPath "$INSTDIR"
File "lines.txt"
SectionEnd
