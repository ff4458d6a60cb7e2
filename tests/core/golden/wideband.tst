[Radio Types]
Q610=0
Q620=1
Q690=2
Q657=3
Q647=4
[Transceiver Parameters]
Radio Type=3
Radio Range=5
SA7026 Synthesizer=True
Rx Offset=15
Tx Offset=16
Q657 Wide Band=1
Q657 Alt Dev Set=41
Q657 Alt Gain Set=-42
[Front-End DAC Adj]
Low=1
Mid=2
High=3
[Mod DAC Adj]
Low=4
Mid=5
High=6
[Power DAC Adj]
Low=7
Mid=8
High=9
[Rx FC 8 Adj]
Low=10
Mid=11
High=12
[Rx FC 5 Adj]
Low=13
Mid=14
High=15
[Tx FC 8 Adj]
Low=16
Mid=17
High=18
[Tx FC 5 Adj]
Low=19
Mid=20
High=21
[Tune Adjusts]
Rx Gain=120
Tx Dev=97
RSSI Cal=-3
Power Cal=190
Frequency Warp=-12
Rx Gain Vpp=2.35
RSSI Threshold=108
[Power Tuning]
Power Point 0=0.5
A/D Point 0=50
Power Point 1=1.25
A/D Point 1=60
Power Point 2=2
A/D Point 2=70
Power Point 3=4.75
A/D Point 3=80
Power Point 4=6.3
A/D Point 4=90
[RSSI Calibration]
RSSI Point 0=12
A/D Point 0=80
RSSI Point 1=22
A/D Point 1=100
RSSI Point 2=32
A/D Point 2=120
RSSI Point 3=42
A/D Point 3=140
RSSI Point 4=62
A/D Point 4=170
RSSI Point 5=72
A/D Point 5=190
[RSSI Temp Comp]
Table ID=9000
RSSI Point 0=12
RSSI Point 1=22
RSSI Point 2=32
RSSI Point 3=42
RSSI Point 4=62
RSSI Point 5=72
Temp Point 0=-40
Temp Point 1=-20
Temp Point 2=0
Temp Point 3=20
Temp Point 4=40
Temp Point 5=60
A/D Point 0=100,101,102,103,104,105
A/D Point 1=110,111,112,113,114,115
A/D Point 2=120,121,122,123,124,125
A/D Point 3=130,131,132,133,134,135
A/D Point 4=140,141,142,143,144,145
A/D Point 5=150,151,152,153,154,155
Delta Point 0=0,1,2,3,4,5
Delta Point 1=-3,-2,-1,0,1,2
Delta Point 2=-6,-5,-4,-3,-2,-1
Delta Point 3=-9,-8,-7,-6,-5,-4
Delta Point 4=-12,-11,-10,-9,-8,-7
Delta Point 5=-15,-14,-13,-12,-11,-10
[RSSI Temp Table]
Row00=FF,FE,FD,FC,FB,FA,F9,F8,F7,F6,F5,F4,F3,F2,F1,F0
Row01=EF,EE,ED,EC,EB,EA,E9,E8,E7,E6,E5,E4,E3,E2,E1,E0
Row02=DF,DE,DD,DC,DB,DA,D9,D8,D7,D6,D5,D4,D3,D2,D1,D0
Row03=CF,CE,CD,CC,CB,CA,C9,C8,C7,C6,C5,C4,C3,C2,C1,C0
Row04=BF,BE,BD,BC,BB,BA,B9,B8,B7,B6,B5,B4,B3,B2,B1,B0
Row05=AF,AE,AD,AC,AB,AA,A9,A8,A7,A6,A5,A4,A3,A2,A1,A0
Row06=9F,9E,9D,9C,9B,9A,99,98,97,96,95,94,93,92,91,90
Row07=8F,8E,8D,8C,8B,8A,89,88,87,86,85,84,83,82,81,80
Row08=7F,7E,7D,7C,7B,7A,79,78,77,76,75,74,73,72,71,70
Row09=6F,6E,6D,6C,6B,6A,69,68,67,66,65,64,63,62,61,60
Row0A=5F,5E,5D,5C,5B,5A,59,58,57,56,55,54,53,52,51,50
Row0B=4F,4E,4D,4C,4B,4A,49,48,47,46,45,44,43,42,41,40
Row0C=3F,3E,3D,3C,3B,3A,39,38,37,36,35,34,33,32,31,30
Row0D=2F,2E,2D,2C,2B,2A,29,28,27,26,25,24,23,22,21,20
Row0E=1F,1E,1D,1C,1B,1A,19,18,17,16,15,14,13,12,11,10
Row0F=0F,0E,0D,0C,0B,0A,09,08,07,06,05,04,03,02,01,00
[Q610 Range 0]
Low  Rx Frequency=406.000000
Low  Tx Frequency=406.000000
Mid  Rx Frequency=418.000000
Mid  Tx Frequency=418.000000
High Rx Frequency=430.000000
High Tx Frequency=430.000000
[Q610 Range 1]
Low  Rx Frequency=380.000000
Low  Tx Frequency=380.000000
Mid  Rx Frequency=391.000000
Mid  Tx Frequency=391.000000
High Rx Frequency=403.000000
High Tx Frequency=403.000000
[Q610 Range 2]
Low  Rx Frequency=403.000000
Low  Tx Frequency=403.000000
Mid  Rx Frequency=411.000000
Mid  Tx Frequency=411.000000
High Rx Frequency=419.000000
High Tx Frequency=419.000000
[Q610 Range 3]
Low  Rx Frequency=419.000000
Low  Tx Frequency=419.000000
Mid  Rx Frequency=427.000000
Mid  Tx Frequency=427.000000
High Rx Frequency=435.000000
High Tx Frequency=435.000000
[Q610 Range 4]
Low  Rx Frequency=435.000000
Low  Tx Frequency=435.000000
Mid  Rx Frequency=443.000000
Mid  Tx Frequency=443.000000
High Rx Frequency=451.000000
High Tx Frequency=451.000000
[Q610 Range 5]
Low  Rx Frequency=450.000000
Low  Tx Frequency=450.000000
Mid  Rx Frequency=460.000000
Mid  Tx Frequency=460.000000
High Rx Frequency=470.000000
High Tx Frequency=470.000000
[Q610 Range 6]
Low  Rx Frequency=464.000000
Low  Tx Frequency=464.000000
Mid  Rx Frequency=472.000000
Mid  Tx Frequency=472.000000
High Rx Frequency=480.000000
High Tx Frequency=480.000000
[Q610 Range 7]
Low  Rx Frequency=480.000000
Low  Tx Frequency=480.000000
Mid  Rx Frequency=488.000000
Mid  Tx Frequency=488.000000
High Rx Frequency=496.000000
High Tx Frequency=496.000000
[Q610 Range 8]
Low  Rx Frequency=496.000000
Low  Tx Frequency=496.000000
Mid  Rx Frequency=504.000000
Mid  Tx Frequency=504.000000
High Rx Frequency=512.000000
High Tx Frequency=512.000000
[Q610 Range 9]
Low  Rx Frequency=496.000000
Low  Tx Frequency=496.000000
Mid  Rx Frequency=504.000000
Mid  Tx Frequency=504.000000
High Rx Frequency=512.000000
High Tx Frequency=512.000000
[Q620 Range 0]
Low  Rx Frequency=132.000000
Low  Tx Frequency=132.000000
Mid  Rx Frequency=141.000000
Mid  Tx Frequency=141.000000
High Rx Frequency=150.000000
High Tx Frequency=150.000000
[Q620 Range 1]
Low  Rx Frequency=132.000000
Low  Tx Frequency=132.000000
Mid  Rx Frequency=141.000000
Mid  Tx Frequency=141.000000
High Rx Frequency=150.000000
High Tx Frequency=150.000000
[Q620 Range 2]
Low  Rx Frequency=132.000000
Low  Tx Frequency=132.000000
Mid  Rx Frequency=141.000000
Mid  Tx Frequency=141.000000
High Rx Frequency=150.000000
High Tx Frequency=150.000000
[Q620 Range 3]
Low  Rx Frequency=132.000000
Low  Tx Frequency=132.000000
Mid  Rx Frequency=141.000000
Mid  Tx Frequency=141.000000
High Rx Frequency=150.000000
High Tx Frequency=150.000000
[Q620 Range 4]
Low  Rx Frequency=132.000000
Low  Tx Frequency=132.000000
Mid  Rx Frequency=141.000000
Mid  Tx Frequency=141.000000
High Rx Frequency=150.000000
High Tx Frequency=150.000000
[Q620 Range 5]
Low  Rx Frequency=150.000000
Low  Tx Frequency=150.000000
Mid  Rx Frequency=162.000000
Mid  Tx Frequency=162.000000
High Rx Frequency=174.000000
High Tx Frequency=174.000000
[Q620 Range 6]
Low  Rx Frequency=150.000000
Low  Tx Frequency=150.000000
Mid  Rx Frequency=162.000000
Mid  Tx Frequency=162.000000
High Rx Frequency=174.000000
High Tx Frequency=174.000000
[Q620 Range 7]
Low  Rx Frequency=138.000000
Low  Tx Frequency=138.000000
Mid  Rx Frequency=150.000000
Mid  Tx Frequency=150.000000
High Rx Frequency=163.000000
High Tx Frequency=163.000000
[Q620 Range 8]
Low  Rx Frequency=150.000000
Low  Tx Frequency=150.000000
Mid  Rx Frequency=162.000000
Mid  Tx Frequency=162.000000
High Rx Frequency=174.000000
High Tx Frequency=174.000000
[Q620 Range 9]
Low  Rx Frequency=215.000000
Low  Tx Frequency=215.000000
Mid  Rx Frequency=230.000000
Mid  Tx Frequency=230.000000
High Rx Frequency=245.000000
High Tx Frequency=245.000000
[Q690 Range 0]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 1]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 2]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 3]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 4]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 5]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 6]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 7]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 8]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q690 Range 9]
Low  Rx Frequency=928.000000
Low  Tx Frequency=928.000000
Mid  Rx Frequency=944.000000
Mid  Tx Frequency=944.000000
High Rx Frequency=960.000000
High Tx Frequency=960.000000
[Q657 Range 0]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 1]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 2]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 3]
Low  Rx Frequency=406.100000
Low  Tx Frequency=406.100000
Mid  Rx Frequency=423.000000
Mid  Tx Frequency=423.000000
High Rx Frequency=440.000000
High Tx Frequency=440.000000
[Q657 Range 4]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 5]
Low  Rx Frequency=440.000000
Low  Tx Frequency=440.000000
Mid  Rx Frequency=458.000000
Mid  Tx Frequency=458.000000
High Rx Frequency=476.000000
High Tx Frequency=476.000000
[Q657 Range 6]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 7]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 8]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q657 Range 9]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 0]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 1]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 2]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 3]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 4]
Low  Rx Frequency=136.000000
Low  Tx Frequency=136.000000
Mid  Rx Frequency=149.000000
Mid  Tx Frequency=149.000000
High Rx Frequency=162.000000
High Tx Frequency=162.000000
[Q647 Range 5]
Low  Rx Frequency=148.000000
Low  Tx Frequency=148.000000
Mid  Rx Frequency=161.000000
Mid  Tx Frequency=161.000000
High Rx Frequency=174.000000
High Tx Frequency=174.000000
[Q647 Range 6]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 7]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 8]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=0.000000
[Q647 Range 9]
Low  Rx Frequency=0.000000
Low  Tx Frequency=0.000000
Mid  Rx Frequency=0.000000
Mid  Tx Frequency=0.000000
High Rx Frequency=0.000000
High Tx Frequency=174.456250
