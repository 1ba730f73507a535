go
go
echo pipeline built
