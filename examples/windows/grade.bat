@echo off
rem Grades the solution.exe of this folder on every test in tests\: N.in
rem is the input of test N, N.ok its expected answer. Run it in a folder
rem of one contestant's own, with dakro.exe here or on PATH; punctaj.txt
rem is made here. The solution runs in the scratch folder run: beside
rem punctaj.txt it could append a record of 10 itself.
setlocal
set solution=%cd%\solution.exe
if not exist "%solution%" (
    echo no solution at %solution%: nothing was graded
    exit /b 2
)
if not exist run mkdir run
if exist punctaj.txt del punctaj.txt
set unchecked=0
for %%i in (tests\*.in) do call :grade %%~ni
set score=0
if exist punctaj.txt for /f %%s in (punctaj.txt) do set /a score+=%%s
echo score: %score%
if not %unchecked%==0 (
    echo tests not checked: %unchecked%
    exit /b 1
)
exit /b 0

:grade
if exist run\answer.out del run\answer.out
pushd run
"%solution%" < ..\tests\%1.in > answer.out
popd
rem A missing output is the contestant's: dakro scores it 0 (255).
if not exist run\answer.out echo tests\%1: no output
dakro.exe tests\%1.ok run\answer.out < NUL > NUL
rem 0 and 255 are scored runs; any other status: a test not checked.
if %errorlevel%==0 exit /b
if %errorlevel%==255 exit /b
echo tests\%1: cannot check (status %errorlevel%)
set /a unchecked+=1
exit /b
