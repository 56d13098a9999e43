@echo off
rem Grades the solution.exe of this folder on every test in tests\: N.in
rem is the input of test N, N.ok its expected answer. Run it in a folder
rem of one contestant's own, with dakro.exe and dakro-limit.exe here or on
rem PATH; punctaj.txt is made here. Each run of the solution has TIME_LIMIT
rem seconds, 10 unless set: dakro-limit ends it, and every process it
rem started, at the limit or when it ends. The solution runs in the
rem scratch folder run, as the grader's user, so it can write what this
rem loop can: the loop stops at a score file that grew by more than
rem dakro's record, and leaves it with dakro's records of the tests before.
setlocal
set limit=%TIME_LIMIT%
if not defined limit set limit=10
rem The solution runs in the scratch folder: dakro-limit is named by its
rem full path.
set limiter=%cd%\dakro-limit.exe
if not exist "%limiter%" for %%p in (dakro-limit.exe) do set limiter=%%~$PATH:p
if not exist "%limiter%" (
    echo no dakro-limit.exe here or on PATH: nothing was graded
    exit /b 2
)
"%limiter%" "%limit%" 2> NUL
if not %errorlevel%==0 (
    echo TIME_LIMIT is '%limit%', not a number of seconds above 0 such as 10 or 1.5: nothing was graded
    exit /b 2
)
set solution=%cd%\solution.exe
if not exist "%solution%" (
    echo no solution at %solution%: nothing was graded
    exit /b 2
)
if not exist run mkdir run
rem A score file that another program holds open keeps what it held.
type NUL > punctaj.txt 2> NUL
set held=
for %%f in (punctaj.txt) do if not "%%~zf"=="0" set held=yes
if defined held (
    echo the score file punctaj.txt is held open by another program: nothing was graded
    exit /b 2
)
set size=0
set kept=
set score=0
set unchecked=0
set tampered=
for %%i in (tests\*.in) do if not defined tampered call :grade %%~ni
if not defined tampered goto score
rem The score file is made again of dakro's records of the tests above.
type NUL > punctaj.txt
for %%p in (%kept%) do call :record %%p
exit /b 3
:score
echo score: %score%
if not %unchecked%==0 (
    echo tests not checked: %unchecked%
    exit /b 1
)
exit /b 0

:grade
if exist run\answer.out del run\answer.out
pushd run
"%limiter%" "%limit%" "%solution%" < ..\tests\%1.in > answer.out
set run=%errorlevel%
popd
set said=
if not exist run\answer.out set said=no output
for %%f in (run\answer.out) do if "%%~zf"=="0" set said=no output
if not %run%==0 set said=crashed (status %run%)
if %run%==124 set said=time limit
rem A run that gave no answer is checked without one: dakro records 0.
if defined said del run\answer.out 2> NUL
dakro.exe tests\%1.ok run\answer.out < NUL > run\verdict.txt
set status=%errorlevel%
rem 0 and 255 are scored runs of one record each; any other status
rem records nothing and leaves the test unchecked.
set points=
if %status%==0 for /f %%v in (run\verdict.txt) do set points=%%v
if %status%==255 set points=0
if not defined points (
    set said=could not check ^(status %status%^)
    set /a unchecked+=1
)
if defined points if %points%==10 set /a score+=10, size+=4
if defined points if %points%==0 set /a size+=3
for %%f in (punctaj.txt) do set grown=%%~zf
rem A run without an answer that scored 10 had its answer put back by
rem another hand.
if defined said if "%points%"=="10" set grown=forged
if not %grown%==%size% (
    echo test %1: tampered with the score file; grading stopped
    set tampered=%1
    exit /b
)
if defined points set kept=%kept% %points%
if not defined said set said=%points% points
echo test %1: %said%
exit /b

:record
rem Appends the record %1 to the score file: CR LF and the points.
echo.>> punctaj.txt
< NUL set /p "=%1">> punctaj.txt
exit /b
